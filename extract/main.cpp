/*
 * Hands the arguments from utf8Arguments to d88getMain and returns its status.
 */
#include "cli/arguments.h"
#include "extract/d88get.h"

int main(int argc, char* argv[])
{
    char** args = nullptr;
    const int count = utf8Arguments(argc, argv, args);
    return d88getMain(count, args);
}

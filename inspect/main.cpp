/*
 * Passes the arguments through utf8Arguments and returns d88infoMain's result as exit status.
 */
#include "cli/arguments.h"
#include "inspect/d88info.h"

int main(int argc, char* argv[])
{
    char** args = nullptr;
    const int count = utf8Arguments(argc, argv, args);
    return d88infoMain(count, args);
}

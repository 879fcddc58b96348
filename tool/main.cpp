/*
 * Passes the arguments through utf8Arguments and returns wexelcutMain's result as exit status.
 */
#include "cli/arguments.h"
#include "tool/wexelcut.h"

int main(int argc, char* argv[])
{
    char** args = nullptr;
    const int count = utf8Arguments(argc, argv, args);
    return wexelcutMain(count, args);
}

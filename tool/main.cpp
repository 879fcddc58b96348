#include "tool/wexelcut.h"

int main(int argc, char* argv[])
{
    return wexelcutMain(argc, argv);
}

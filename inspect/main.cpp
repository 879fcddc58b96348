#include "inspect/d88info.h"

int main(int argc, char* argv[])
{
    return d88infoMain(argc, argv);
}

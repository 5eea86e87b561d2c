#include "eog/startup/ocumbra_program.h"

int main(int argc, char **argv)
{
    return RunOcumbra(argc, argv);
}

/*
 * Program entry: hands the arguments to Orvex::main and returns its exit status.
 */
#include "app/Orvex.h"

int main(int argc, char *argv[])
{
    return Orvex::main(argc, argv);
}

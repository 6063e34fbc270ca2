// The program entry: hands the client's states to core's main loop. The one place
// where core meets the states.
#include "core/main.h"
#include "states/states.h"

int main(int argc, char **argv) { return main_run(argc, argv, states_program()); }
END_OF_MAIN()

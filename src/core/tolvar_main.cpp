// The program entry of the client.
#include "core/main.h"

int main(int argc, char **argv) { return main_run(argc, argv); }
END_OF_MAIN()

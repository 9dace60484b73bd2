// The program's entry point: start-up, the main loop and shut-down.
#include "utils/constants.hpp"

#include <cstdio>

int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;
    std::printf("%s %s\n", Constants::GAME_NAME, Constants::GAME_VERSION);
    return 0;
}

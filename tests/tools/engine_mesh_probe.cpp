// A bare program that hands one model file to the engine's own mesh loader, without the game: it
// ends with status 0 when the loader returned (with a mesh or not); a crash, a sanitizer's report
// or a stall (stopped by its processor-time limit) shows that the loader still fails on it.
#include <irrlicht.h>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s MODEL\n", argv[0]);
        return 2;
    }
    // A loader that never ends is stopped by its processor time, whatever the load of the machine.
    const rlimit cpu{5, 5};
    setrlimit(RLIMIT_CPU, &cpu);
    irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
    if (!device)
        return 3;
    device->getLogger()->setLogLevel(irr::ELL_NONE);
    device->getSceneManager()->getMesh(argv[1]);
    device->drop();
    return 0;
}

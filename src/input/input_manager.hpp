// InputManager: turns device input into player and menu actions (not built yet).
#pragma once

/** Not built yet: only what the graphics driver calls when it replaces its device. */
class InputManager
{
public:
    /** 0 puts it in menu mode. */
    void setMode(int mode);
};

extern InputManager* input_manager;

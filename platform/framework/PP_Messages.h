// The framework's standard command numbers and messages.
#pragma once

#include <MacTypes.h>

enum : CommandT {
    cmd_Nothing = 0,
    cmd_About = 1,
    cmd_New = 2,
    cmd_Open = 3,
    cmd_Close = 4,
    cmd_Save = 5,
    cmd_SaveAs = 6,
    cmd_Revert = 7,
    cmd_PageSetup = 8,
    cmd_Print = 9,
    cmd_Quit = 10
};

enum : MessageT {
    msg_Nothing = 0,
    msg_AnyMessage = -1,
    // Attachment messages.
    msg_Event = 810,
    msg_DrawOrPrint = 811,
    msg_Click = 812,
    msg_KeyPress = 814,
    msg_FinishCreate = 815,
    // Broadcast when a broadcaster is deleted; the parameter is the broadcaster.
    msg_BroadcasterDied = -2
};

enum : SInt16 { triState_Off = 0, triState_Latent = 1, triState_On = 2 };

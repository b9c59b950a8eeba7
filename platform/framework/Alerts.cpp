/*
 * Shows an alert and blocks until it is answered. The four public calls all go through one
 * routine, which builds the alert from its ALRT and DITL resources, paints it once into a pixel
 * buffer, presents that in a window and then loops on input. The answer is a 1-based item number,
 * or -1 when the resources can't be loaded or parsed. While the loop runs, the alert record is
 * shared by address with PP::Automation, and a nonzero `pressed` field ends the wait.
 */
#include "Automation.h"
#include "UModalAlerts.h"

#include <Dialogs.h>
#include <Display.h>

#include <algorithm>
#include <MacMemory.h>
#include <MacRoman.h>
#include <QDOffscreen.h>
#include <Resources.h>
#include <UAppearance.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Right and bottom edges are excluded: with left 10 and right 20, h from 10 to 19 is inside, so
// two items that touch can't both claim a click.
bool Inside(const Rect& r, Point p) {
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

void DrawAlert(const std::vector<dialogs::DialogItem>& inItems,
               const PP::Automation::Alert& inAlert, std::vector<uint32_t>& ioPixels, int inWidth,
               int inHeight) {
    GWorldPtr port = nullptr;
    Rect bounds{0, 0, SInt16(inHeight), SInt16(inWidth)};
    // The port draws straight into the caller's vector, so that vector must not be resized before
    // DisposeGWorld. The row length is in bytes: a width of 100 gives 400. On failure the buffer
    // keeps its initial fill and the alert still runs.
    if (NewGWorldFromPtr(&port, k32ARGBPixelFormat, &bounds, nullptr, nullptr, 0,
                         reinterpret_cast<Ptr>(ioPixels.data()), long(inWidth) * 4) != noErr)
        return;
    CGrafPtr savePort;
    GDHandle saveDevice;
    GetGWorld(&savePort, &saveDevice);
    // Drawing goes to the current port, so the caller's port and device are saved above and put
    // back before this one is disposed.
    SetGWorld(port, nullptr);
    UAppearance::DrawWindowBackground(bounds);
    for (size_t i = 0; i < inItems.size(); ++i) {
        const dialogs::DialogItem& item = inItems[i];
        std::string text = dialogs::substituteParamText(item.text);
        switch (item.kind) {
        case dialogs::btnCtrl:
            // Only the first item gets the default look, matching Return and Enter, which answer
            // 1.
            UAppearance::DrawPushButton(
                item.bounds, text, i == 0 ? UAppearance::kStateDefault : UAppearance::kStateNormal);
            break;
        case dialogs::statText:
            UAppearance::DrawStaticText(item.bounds, text, UAppearance::TextStyle{},
                                        UAppearance::kStateNormal);
            break;
        case dialogs::iconItem:
            UAppearance::DrawNoteIcon(item.bounds);
            break;
        default:
            break;
        }
    }
    (void)inAlert;
    SetGWorld(savePort, saveDevice);
    DisposeGWorld(port);
}

DialogItemIndex RunAlert(SInt16 inAlertID) {
    std::vector<UInt8> bytes;
    std::string error;
    dialogs::AlertTemplate alrt;
    std::vector<dialogs::DialogItem> items;
    // The order matters: the parsed ALRT supplies the DITL's ID, and `bytes` is reused for both. A
    // failed step skips the rest.
    if (!resources::copyResource(FOUR_CHAR_CODE("ALRT"), inAlertID, bytes) ||
        !dialogs::parseALRT(bytes.data(), bytes.size(), alrt, error) ||
        !resources::copyResource(FOUR_CHAR_CODE("DITL"), alrt.itemsID, bytes) ||
        !dialogs::parseDITL(bytes.data(), bytes.size(), items, error)) {
        std::fprintf(stderr, "framework: alert %d cannot be built%s%s\n", inAlertID,
                     error.empty() ? "" : ": ", error.c_str());
        return -1;
    }
    PP::Automation::Alert alert;
    alert.id = inAlertID;
    // Numbers count every item, not just buttons: a button, a text and a button give button
    // numbers 1 and 3. Texts are joined with a carriage return.
    for (size_t i = 0; i < items.size(); ++i) {
        const dialogs::DialogItem& item = items[i];
        std::string text = dialogs::substituteParamText(item.text);
        if (item.kind == dialogs::btnCtrl)
            alert.buttons.emplace_back(SInt16(i + 1), text);
        else if (item.kind == dialogs::statText)
            alert.text += (alert.text.empty() ? "" : "\r") + text;
    }
    // An empty or inverted rectangle still yields a window and buffer of at least one pixel each
    // way.
    int width = std::max(1, alrt.bounds.right - alrt.bounds.left);
    int height = std::max(1, alrt.bounds.bottom - alrt.bounds.top);
    std::unique_ptr<display::Window> window = display::backend().createWindow("", width, height);
    window->setVisible(true);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0x00FFFFFF);
    DrawAlert(items, alert, pixels, width, height);
    // Here the row length is in pixels, unlike the byte count given to NewGWorldFromPtr.
    window->present(pixels.data(), width, height, size_t(width),
                    Rect{0, 0, SInt16(height), SInt16(width)});

    if (std::strcmp(display::backend().name(), "headless") == 0 && PP::Automation::Fds().empty()) {
        // Nobody can see or answer it: take the default button rather than wait forever.
        std::fprintf(stderr,
                     "framework: alert %d answered with item 1 (no display, no automation): %s\n",
                     inAlertID, macroman::toUtf8(alert.text).c_str());
        return 1;
    }
    // This passes the address of a local, so AlertEnded must run before returning.
    PP::Automation::AlertShown(&alert);
    // Remembers the button where the mouse went down; pressing on item 2 and releasing on item 3
    // answers nothing.
    SInt16 pressedDown = 0;
    while (alert.pressed == 0) {
        // Both descriptor lists are fetched again on each pass, so changes made while serving
        // reach the next wait.
        std::vector<int> fds = PP::Automation::Fds();
        std::vector<int> writeFds = PP::Automation::WriteFds();
        for (const display::InputEvent& in : display::backend().wait(-1, fds, writeFds)) {
            if (in.window != window.get())
                continue; // the alert is modal
            if (in.kind == display::InputKind::KeyDown &&
                (in.charCode == 0x0D || in.charCode == 0x03))
                alert.pressed = 1; // Return and Enter press the default button
            for (size_t i = 0; i < items.size(); ++i) {
                if (items[i].kind != dialogs::btnCtrl || !Inside(items[i].bounds, in.where))
                    continue;
                if (in.kind == display::InputKind::MouseDown)
                    pressedDown = SInt16(i + 1);
                else if (in.kind == display::InputKind::MouseUp && pressedDown == SInt16(i + 1))
                    alert.pressed = pressedDown;
            }
        }
        // Once a key or click has answered, serving is skipped and that answer stands.
        if (alert.pressed == 0)
            PP::Automation::Serve();
    }
    PP::Automation::AlertEnded(&alert);
    return alert.pressed;
}

} // namespace

// The filter argument is ignored here and in the three calls below, which all behave alike.
DialogItemIndex NoteAlert(SInt16 alertID, ModalFilterUPP) {
    return RunAlert(alertID);
}
DialogItemIndex StopAlert(SInt16 alertID, ModalFilterUPP) {
    return RunAlert(alertID);
}
DialogItemIndex CautionAlert(SInt16 alertID, ModalFilterUPP) {
    return RunAlert(alertID);
}
DialogItemIndex Alert(SInt16 alertID, ModalFilterUPP) {
    return RunAlert(alertID);
}

/*
 * Each class records part of the port in its constructor and gives it back in its destructor, so
 * nested keepers unwind in reverse order of creation. The region copies are owned by the object
 * that made them and disposed of after the clip is set back. With no current port the state and
 * clip keepers do nothing, while the measuring one puts a shared offscreen world in place.
 */
#include "AppearancePort.h"

#include <Fonts.h>
#include <QDOffscreen.h>

namespace UAppearance::detail {

StPortState::StPortState() : port_(qd::currentPort()) {
    if (!port_)
        return;
    fore_ = port_->rgbFgColor;
    back_ = port_->rgbBkColor;
    pen_ = port_->pnLoc;
    font_ = port_->txFont;
    face_ = port_->txFace;
    size_ = port_->txSize;
    mode_ = port_->txMode;
    clip_ = NewRgn();
    GetClip(clip_);
}

StPortState::~StPortState() {
    if (!port_)
        return;
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
    port_->pnLoc = pen_;
    TextFont(font_);
    TextFace(face_);
    TextSize(size_);
    TextMode(mode_);
    SetClip(clip_);
    DisposeRgn(clip_);
}

StClipTo::StClipTo(const IRect& r) {
    if (!qd::currentPort())
        return;
    saved_ = NewRgn();
    GetClip(saved_);
    Rect now = (*saved_)->rgnBBox;
    IRect s = qd::sect(qd::toI(now), r);
    Rect clip{SInt16(s.top), SInt16(s.left), SInt16(s.bottom), SInt16(s.right)};
    ClipRect(&clip);
}

StClipTo::~StClipTo() {
    if (saved_) {
        SetClip(saved_);
        DisposeRgn(saved_);
    }
}

StMeasurePort::StMeasurePort() {
    if (qd::currentPort())
        return;
    // Built on first use and then shared; a failed NewGWorld leaves it null, and later calls do
    // not retry.
    static GWorldPtr world = [] {
        GWorldPtr w = nullptr;
        Rect r{0, 0, 1, 1};
        NewGWorld(&w, 32, &r, nullptr, nullptr, 0);
        return w;
    }();
    if (world) {
        SetPort(world);
        set_ = true;
    }
}

StMeasurePort::~StMeasurePort() {
    if (set_)
        SetPort(nullptr);
}

} // namespace UAppearance::detail

// Scoped keepers of the current port's state, so that every drawing call leaves the port
// as it found it.
#pragma once

#include "AppearancePixels.h"

namespace UAppearance::detail {

// Keeps the port's colours, pen location, text settings and clip, and gives them back.
class StPortState {
public:
    StPortState();
    ~StPortState();
    StPortState(const StPortState&) = delete;
    StPortState& operator=(const StPortState&) = delete;

private:
    GrafPtr port_;
    RGBColor fore_{}, back_{};
    Point pen_{};
    short font_ = 0, size_ = 0, mode_ = 0;
    Style face_ = 0;
    RgnHandle clip_ = nullptr;
};

// Limits drawing to `r` within the port's clip until the end of the scope.
class StClipTo {
public:
    explicit StClipTo(const IRect& r);
    ~StClipTo();
    StClipTo(const StClipTo&) = delete;
    StClipTo& operator=(const StClipTo&) = delete;

private:
    RgnHandle saved_ = nullptr;
};

// A port for measuring text when the caller has none set.
class StMeasurePort {
public:
    StMeasurePort();
    ~StMeasurePort();
    StMeasurePort(const StMeasurePort&) = delete;
    StMeasurePort& operator=(const StMeasurePort&) = delete;

private:
    bool set_ = false;
};

} // namespace UAppearance::detail

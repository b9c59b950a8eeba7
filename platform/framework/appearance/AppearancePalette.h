// The look's colours and the few sizes that several controls share.
#pragma once

#include <MacTypes.h>

#include <cstdint>

namespace UAppearance::detail {

// Light greys with one blue accent, as a Mac of today looks.
constexpr uint32_t kWindowBack = 0xECECEC;
constexpr uint32_t kText = 0x1D1D1D;
constexpr uint32_t kTextDisabled = 0xA3A3A3;
constexpr uint32_t kBorder = 0xB4B4B4;
constexpr uint32_t kBorderDisabled = 0xD2D2D2;
constexpr uint32_t kFaceTop = 0xFFFFFF;
constexpr uint32_t kFaceBottom = 0xF3F3F3;
constexpr uint32_t kFacePressed = 0xD9D9D9;
constexpr uint32_t kFaceDisabled = 0xF5F5F5;
constexpr uint32_t kAccentTop = 0x5AA5FA;
constexpr uint32_t kAccentBottom = 0x1F77F0;
constexpr uint32_t kAccentBorder = 0x1D64D0;
constexpr uint32_t kAccentPressed = 0x1458BE;
constexpr uint32_t kAccentDisabled = 0xB9D3F5;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kPanel = 0xE3E3E3;
constexpr uint32_t kPanelBorder = 0xC6C6C6;
constexpr uint32_t kWellBorder = 0xA9A9A9;
constexpr uint32_t kSelection = 0xB4D6FE;
constexpr uint32_t kFocus = 0x4A97F6;
constexpr uint32_t kTrack = 0xF7F7F7;
constexpr uint32_t kThumb = 0xBDBDBD;
constexpr uint32_t kThumbPressed = 0x8E8E8E;

constexpr int kButtonRadius = 5;
constexpr SInt16 kSmallSize = 11; // group box titles

} // namespace UAppearance::detail

// The colours the window's layout names by their toolkit names. The system colours take the values
// of a default Windows 10 desktop, where the window was laid out.
#pragma once

#include <QRgb>

namespace vcl {

constexpr QRgb clBlack = qRgb(0, 0, 0);
constexpr QRgb clRed = qRgb(255, 0, 0);
constexpr QRgb clMaroon = qRgb(128, 0, 0);
constexpr QRgb clBtnFace = qRgb(240, 240, 240);
constexpr QRgb clScrollBar = qRgb(200, 200, 200);
constexpr QRgb clBtnShadow = qRgb(160, 160, 160);
constexpr QRgb clBtnHighlight = qRgb(255, 255, 255);
constexpr QRgb clWindow = qRgb(255, 255, 255);
constexpr QRgb clGreen = qRgb(0, 128, 0);
constexpr QRgb clNavy = qRgb(0, 0, 128);
constexpr QRgb clGray = qRgb(128, 128, 128);
// The light ground of the LCD picture.
constexpr QRgb clInactiveBorder = qRgb(244, 247, 252);

}  // namespace vcl

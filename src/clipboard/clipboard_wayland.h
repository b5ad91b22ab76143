// The parts of the Wayland clipboard backend (clipboard_wayland.cpp) that need no compositor.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "clipboard/clipboard.h"

class QMimeData;

namespace sarvento {

// What a selection of the program's own offers through data-control for data: text under
// text/plain;charset=utf-8, text/plain, UTF8_STRING, TEXT and STRING (that one in Latin-1), every
// other type as data gives it, Qt's in-process image left out (its encoded types stand for it).
QList<QPair<QString, QByteArray>> DataControlOffer(const QMimeData& data);

}  // namespace sarvento

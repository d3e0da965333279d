#pragma once
#include <QByteArray>

// Turns a scrambled settings value back into plain text: the bytes at odd
// positions (1, 3, 5, ...) are kept, and the n-th kept byte is lowered by n
// (modulo 256).
QByteArray UnscrambleIniValue(const QByteArray& value);

// The inverse, for installers: every plain byte is followed by a filler byte.
// Returns an empty array when the scrambled form would hold a line break or
// a NUL (such a value cannot be kept in the settings file).
QByteArray ScrambleIniValue(const QByteArray& plain);

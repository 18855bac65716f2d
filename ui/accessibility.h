// What the windows tell a screen reader.
//
// The two windows are frames, as the desktop's other top-level windows are; Qt calls a
// plain top-level widget a filler.
//
// The result pane may hold hundreds of millions
// of characters; Qt's accessibility bridge answers a request for its whole text with
// one message, and a message larger than the bus takes (128 MiB) gets the application
// disconnected from the accessibility bus for good. So one text call on the pane
// answers with at most MaxAccessibleTextCharacters characters (the first ones of the
// range asked for); offsets and the character count stay those of the whole text, so
// a reader gets the rest range by range, and line by line as it reads.
//
// A range is taken as the part of it within the text: a negative start is the start, a
// negative end or one past the text is its end. An offset outside the text has no text
// and no rectangle. The extents of a range, which the bridge builds one character's
// rectangle at a time, take in at most MaxAccessibleTextCharacters characters.
//
// Qt tells the bus of every change of a text with the text inserted or removed (for a
// removal, as many blanks as were removed), in one message: emptying a pane of two
// million lines made one of about 197 MB. So an insertion of more than
// MaxTextNoticeBytes of UTF-8 is told in pieces of at most that, one after another from
// its start on, as if it had been made so: a reader's offsets stay right, and it reads
// the insertion whole, as it would have. A removal of more than that many characters (a
// clear of a long listing) is told as a move of the caret, without its blanks.
#pragma once

#include <QtGlobal>

// 2^20 UTF-16 code units: at most 3 MiB of UTF-8 on the bus.
inline constexpr int MaxAccessibleTextCharacters = 1 << 20;

inline constexpr qsizetype MaxTextNoticeBytes = 1 << 20;

// Puts the windows' and the pane's accessible interfaces in place of Qt's own, and tells
// the bus of text changes in pieces; called once the application object exists, as Qt's
// own factory is installed then.
void installAccessibility();

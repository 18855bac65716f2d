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
#pragma once

// 2^20 UTF-16 code units: at most 3 MiB of UTF-8 on the bus.
inline constexpr int MaxAccessibleTextCharacters = 1 << 20;

// Puts the windows' and the pane's accessible interfaces in place of Qt's own; called
// once the application object exists, as Qt's own factory is installed then.
void installAccessibility();

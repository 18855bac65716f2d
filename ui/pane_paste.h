// Pasting into the result pane. The pane is editable, and Qt's text control reads the
// first format of what it pastes without looking whether there is one: pasting an
// empty clipboard (no owner on X11, or an owner that offers no format) crashes it. The
// pane therefore takes a paste only when there is something to paste.
#pragma once

class QPlainTextEdit;

// Makes the pane ignore the paste key and, where the desktop has a selection, the
// middle button while the clipboard or the selection offers no format.
void guardPasteIntoPane(QPlainTextEdit& pane);

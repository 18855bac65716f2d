// A triple-click in the result pane selects one line. The pane packs many lines into
// each of its text blocks, and Qt's triple-click selects a whole block.
#pragma once

class QPlainTextEdit;

// Makes a triple-click select the line under the pointer with its line end, and a drag
// that follows it extend the selection line by line, as Qt's own does block by block.
void selectLineOnTripleClick(QPlainTextEdit& pane);

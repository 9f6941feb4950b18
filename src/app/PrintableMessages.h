#pragma once

// Every message of Qt's log (Qt's own, the engine's, a page's console) goes to the standard error stream as Qt would
// write it, but with the control characters of each line written out (PrintableText): a page's text can name a
// terminal's escape sequences, and they must not retitle, clear or colour it. Called once, before anything logs.
void InstallPrintableMessages();

#pragma once

#include <QList>
#include <QStringList>

class QObject;
class QTranslator;

// Qt's own texts in the window (the buttons of dialogs, the folder chooser, the edit boxes' and the pages' context
// menus) in Simplified Chinese, whatever the system's locale, as every text of the program is Chinese. Debian ships
// them in qt6-translations-l10n.

// The catalogues that hold those texts: qtbase (widgets and dialogs) and qtwebengine (the pages' menus).
QStringList QtChineseCatalogues();

// Loads each catalogue of QtChineseCatalogues() from Qt's translations folder as a child of `owner`; a catalogue
// that is not there is left out.
QList<QTranslator*> LoadQtChineseTranslations(QObject* owner);

// Loads them and installs them in the application.
void InstallQtChineseTranslations();

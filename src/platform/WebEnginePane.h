#pragma once

#include "platform/BrowserPane.h"

#include <QVariant>

class QWebEngineProfile;
class QWebEngineView;

// A browser pane on Qt WebEngine. The document is asked through scripts that run in a world of their own, so a
// page's scripts cannot tamper with what the program reads; the answers are awaited in a local event loop that
// keeps the window painted and leaves user input waiting.
class WebEnginePane final : public BrowserPane
{
    Q_OBJECT

public:
    explicit WebEnginePane(QWidget* parent, QWebEngineProfile* profile = nullptr);
    ~WebEnginePane() override;

    QWidget* widget() override;
    void navigate(const QString& text) override;
    QUrl currentUrl() const override;
    QList<PictureElement> documentPictures() override;
    void styleSingleImageBody() override;

    // Runs a script in the program's own world and returns its result; throws AppError when the page does not
    // answer within the time.
    QVariant evaluate(const QString& script, int timeoutMs = 15000);
    // Waits until the current load has finished; false when it failed or took longer than the time.
    bool waitForLoad(int timeoutMs);
    bool isLoading() const { return m_loading; }
    bool lastLoadSucceeded() const { return m_lastLoadOk; }
    QWebEngineView* view() const { return m_view; }

    // The URL a typed text stands for, read the way a browser's address bar reads it; empty text gives about:blank.
    static QUrl urlFromUserText(const QString& text);

private:
    QWebEngineView* m_view;
    bool m_loading = false;
    bool m_lastLoadOk = false;
};

#pragma once

#include "platform/BrowserPane.h"
#include "platform/engine/GuardedPage.h"

#include <QHash>
#include <QVariant>

#include <functional>
#include <memory>

class EnginePictureFallbacks;
class FrameReports;
class LoadingReports;
class PaneDownloadContext;
class QWebEngineProfile;
class QWebEngineView;

// A browser pane on Qt WebEngine. The document is asked through scripts that run in a world of their own, so a
// page's scripts cannot tamper with what the program reads; the answers are awaited in a local event loop that
// keeps the window painted and leaves user input waiting.
class WebEnginePane final : public BrowserPane
{
    Q_OBJECT

public:
    // The pictures of the document as one read of them found them.
    struct PictureAnswer
    {
        QString error; // the page answered, but holds no HTML document (yet): what documentPictures() would throw
        QList<PictureElement> pictures;
        qint64 documentStartMs = 0; // when the answering document's load began, in ms since the epoch
        QString documentAddress;    // about:blank for the empty document a pane holds before a page's has come
        QString contentType;        // with the error: the MIME type of the document that is no HTML ("image/png")
    };

    // The pictures of one frame of the page, as the frame's document reported them.
    struct FrameAnswer
    {
        QString path;    // its index among its parent's frames at each level, from the top down: "0", "0.1" …
        QString address; // its document's; empty when it did not answer and the page could not tell it either
        bool answered = false;
        QString referrerPolicy;                          // its document's, as the page's own is read
        QList<PictureElement> pictures;                  // each with `frame` set to the frame's address
        QHash<QString, QString> pictureReferrerPolicies; // pictures whose element names a policy, by address
    };

    // `dialogs` decides who answers the page's alerts, confirmations and prompts (a person, by default).
    explicit WebEnginePane(QWidget* parent, QWebEngineProfile* profile = nullptr, PageDialogs dialogs = {});
    // A preview pane shows the program's own pages: local files whose pictures are web addresses, captioned in
    // Chinese. It loads those pictures and sets its text in an installed Chinese sans-serif face.
    WebEnginePane(QWidget* parent, PaneKind kind, QWebEngineProfile* profile = nullptr);
    ~WebEnginePane() override;

    QWidget* widget() override;
    void navigate(const QString& text) override;
    QUrl currentUrl() const override;
    QList<PictureElement> documentPictures() override;
    QList<PictureElement> readPictures(const PictureReading& reading) override; // WebEnginePaneReading.cpp
    // The same read without waiting: returns at once, and `answer` is called from the event loop if the page
    // answers, which a busy or dead renderer never does.
    void askPictures(const PictureReading& reading, std::function<void(const PictureAnswer&)> answer);
    DownloadContext downloadContext() const override;
    PictureFallbacks* pictureFallbacks() override;
    void styleSingleImageBody() override;

    // Runs a script in the program's own world and returns its result; throws AppError when the page does not
    // answer within the time.
    QVariant evaluate(const QString& script, int timeoutMs = 15000);
    static constexpr int AnswerTimeoutMs = 15000;
    // The clocks of the engine's processes and of this one agree to well within this: a document whose load began
    // this much before a navigation may still be that navigation's.
    static constexpr qint64 kClockSlackMs = 50;
    // Waits until the current load has finished; false when it failed or took longer than the time.
    bool waitForLoad(int timeoutMs);
    // Ends the wait for the page under way, and every later one at once: evaluate() throws and waitForLoad()
    // returns false from now on. For a run that is being stopped; whoever else waits for this pane listens to
    // waitsCutShort().
    void interruptWaits();
    bool waitsInterrupted() const { return m_waitsInterrupted; }
    bool isLoading() const { return m_loading; }
    // Whether the engine fetches and shows the pictures of the pages it loads, as browsers do (the default). Off,
    // a document holds the same picture elements with the same addresses, and nothing downloads their bytes.
    void setLoadsPictures(bool loads);
    // Headers that the requests of the page send from now on (its document, frames, scripts, pictures), and the
    // picture downloads of its download context too: those to the site of the address navigate() was given last, or
    // with `everywhere` all of them. The engine keeps a request's headers through its redirects, so while they are
    // kept to one site, a redirect that would take them to another site is refused: the page's own (refusedRedirect()
    // tells it), and a frame's once a frame of the page's site has begun to load.
    void setRequestHeaders(const QList<RequestHeader>& headers, bool everywhere = false);
    // The address of another site that the page's own load was redirected to and refused, for the headers;
    // empty when there was none since the last navigate().
    const QUrl& refusedRedirect() const { return m_refusedRedirect; }
    // From the next document on, every frame of a page gets a script in the program's own world that reads its
    // pictures when readFramePictures() asks. Its report carries a random token that only the program's scripts
    // know, on the frame's console in the program's world, so the page's scripts can neither read nor forge it.
    void setReadsFrames(bool reads) override;
    // From the next document on, the pane no longer asks the server for each document's Referrer-Policy header: for
    // a pane whose pictures nobody downloads as its page's (a photo page, read for its main picture's address). Its
    // downloadContext() then names the strictest policy.
    void stopAskingReferrerPolicyHeader();
    // From the next document on, the page's own document reports the pictures its parser adds while it loads
    // (picturesAppeared()), read as `reading` asks but for CSS backgrounds, links and frames, with their referrer
    // policies kept for downloadContext(). Reports go by the same kind of token as the frames'. A reading of the
    // candidates the engine would show needs the page laid out, and gets no reports.
    void setReportsWhileLoading(const PictureReading& reading);
    // Asks every frame of the page, same-origin or not, for its pictures read as `reading` asks, and waits for their
    // answers at most `timeoutMs`. In frame order: the frames' document order, depth first; a frame that did not
    // answer in time is listed with `answered` false. Empty when frames are not read or the page did not answer.
    // Throws AppError when the waits were interrupted.
    QList<FrameAnswer> readFramePictures(const PictureReading& reading, int timeoutMs);
    // The Referers of the frames' pictures for downloadContext(), until the next document.
    void setPictureFrames(QHash<QString, FrameReferer> frames);

    // What appendFramePictures() found.
    struct FrameReading
    {
        int frames = 0;            // frames of the page
        int answered = 0;          // of those, the ones that answered in time
        int pictures = 0;          // their pictures
        QList<FrameAnswer> silent; // the frames that did not answer, left out
    };
    static constexpr int kFrameAnswerMs = 2000; // how long the frames of a page get to report their pictures
    // Appends the pictures of every frame that answers within `timeoutMs` after the document's own `pictures`, a
    // link's thumbnail counted in the whole list, and keeps the frames' Referers for downloadContext() (a picture the
    // document shows too is requested as the document's; one that several frames show, as the first's).
    FrameReading appendFramePictures(QList<PictureElement>& pictures, const PictureReading& reading, int timeoutMs);
    bool lastLoadSucceeded() const { return m_lastLoadOk; }
    QWebEngineView* view() const { return m_view; }

    // The URL a typed text stands for, read the way a browser's address bar reads it; empty text gives about:blank.
    static QUrl urlFromUserText(const QString& text);
    // The face of the preview pages' text; fonts-noto-cjk installs it.
    static QString previewFontFamily();

Q_SIGNALS:
    // interruptWaits() was called: every wait for this pane ends now.
    void waitsCutShort();
    // Pictures of the loading document that no earlier report of it named (setReportsWhileLoading()), and when its
    // load began, in ms since the epoch. From the event loop.
    void picturesAppeared(const QList<PictureElement>& pictures, qint64 documentStartMs);

private:
    struct FrameRound; // one readFramePictures(), WebEnginePaneReading.cpp
    // Takes a report of the program's scripts from the console; false for any other message.
    bool takeConsoleReport(const QString& message);
    bool takeLoadingReport(const QString& message);
    bool takeFrameReport(const QString& message);
    // Runs `ask`, which hands its reply to the function it is given, and waits for that reply at most `timeoutMs`,
    // keeping the window painted and user input waiting; throws AppError when it does not come in time.
    QVariant waitForAnswer(const std::function<void(std::function<void(const QVariant&)>)>& ask, int timeoutMs);
    // Runs the picture script as `reading` asks, and calls `answer` with its answer once the document's referrer
    // policy is known, or could not be in time (ReferrerPolicyWait); never after the pane is gone.
    void askPictureMap(const PictureReading& reading, std::function<void(const QVariantMap&)> answer);
    // Whether a redirect of a navigation to `target` may go on, with the headers kept to one site.
    bool redirectKeepsHeadersHome(const QUrl& target, bool isMainFrame);
    // The list from a picture script's answer; throws AppError when the answer says there is no HTML document.
    // With `referrerPolicies`, also the pictures' own referrer policies, by address, read in the same pass.
    static QList<PictureElement> picturesFromAnswer(const QVariantMap& answer,
                                                    QHash<QString, QString>* referrerPolicies = nullptr);
    // The list from a picture script's answer, as picturesFromAnswer(); keeps the document's referrer policy and its
    // pictures' own for downloadContext().
    QList<PictureElement> takePictureAnswer(const QVariantMap& answer);

    QWebEngineView* m_view;
    EnginePictureFallbacks* m_fallbacks; // a child
    std::unique_ptr<PaneDownloadContext> m_downloadContext;
    std::unique_ptr<FrameReports> m_frameReports;     // null when frames are not read
    std::unique_ptr<LoadingReports> m_loadingReports; // null when the loading document does not report
    qint64 m_loadStartedMs = 0; // when navigate() was called last, in ms since the epoch
    std::shared_ptr<FrameRound> m_frameRound;
    bool m_loading = false;
    bool m_lastLoadOk = false;
    bool m_pageFailed = false; // the last page asked for could not be loaded; the pane shows the engine's error page
    bool m_waitsInterrupted = false;
    QUrl m_refusedRedirect;
    // Whether the page's navigation under way began within the headers' site, and whether a frame's has since the
    // page's began: their redirects carry the headers along.
    bool m_pageCarriesHeaders = false;
    bool m_aFrameCarriesHeaders = false;
};

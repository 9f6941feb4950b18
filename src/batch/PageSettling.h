#pragma once

class WebEnginePane;

struct SettleLimits
{
    int quietMilliseconds = 200; // no picture added, removed or given another address for this long
    int maxMilliseconds = 2000;  // a page that keeps changing is read after this long all the same
    int answerMilliseconds = 2000;
};

// A page loaded without its pictures finishes loading as soon as its document, styles and scripts are in, where a
// browser would still be fetching pictures and the page's scripts would go on working meanwhile. This gives those
// scripts their moment: it watches, from the document's creation on, where elements come and go or pictures change
// their address, and waits after the load until that has been quiet for a while. A document without scripts has
// nothing to wait for.
class PageSettling final
{
public:
    // Watches every document the pane loads from now on.
    explicit PageSettling(WebEnginePane& pane, SettleLimits limits = {});

    // Returns once the document has been quiet long enough, or the bound passed, or the page does not answer.
    // Returns the milliseconds it waited.
    int waitUntilSettled();

private:
    WebEnginePane& m_pane;
    SettleLimits m_limits;
};

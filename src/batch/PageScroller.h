#pragma once

class WebEnginePane;

// Bounds that keep the scrolling of an endless page finite.
struct ScrollLimits
{
    int maxSteps = 200;
    int maxMilliseconds = 60000;
    int settleMilliseconds = 300; // time a page gets after each step to add what the step revealed
    int stableRounds = 2;         // rounds at the bottom without growth that end the scrolling
};

// Pages the loaded document down to its bottom the way a person does before extracting, so that pictures the
// page adds only on scroll are in the document afterwards.
class PageScroller final
{
public:
    explicit PageScroller(WebEnginePane& pane, ScrollLimits limits = {});

    // Returns the number of steps taken. Throws AppError when the page stops answering.
    int scrollToBottom();

private:
    void settle();

    WebEnginePane& m_pane;
    ScrollLimits m_limits;
};

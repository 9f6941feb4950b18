// While the page's document loads, the pictures its parser has added so far, reported as they appear so that their
// downloads can begin long before the load ends: a long page's parser adds them in bursts between long tasks, and a
// question from the program would wait behind those tasks. Each report is a console message of the program's world,
// "<token> <json>", the JSON naming the document's start, its referrer policy and, as [address, via, policy], the
// <img> elements the parser added since the last report; a long list goes in several messages. Only the program's
// scripts know the token, so the page's scripts can neither read nor forge a report. Called with the token, the
// reading function, the referrer-policy function and the reading's candidates and lazy flag.
(function (token, readPictures, withPolicy, largest, lazy) {
    if (window !== window.top)
        return;
    // Each report reads only the elements after those read before: a long page's reports cost what it adds.
    var read = 0, last = -Infinity, cost = 0, timer = 0, ended = false, waitingForPolicy = false;
    var partLength = 60000;

    function send(answer, list) {
        console.log(token + " " + JSON.stringify({
            start: answer.start,
            address: answer.address,
            referrerPolicy: answer.referrerPolicy,
            pictures: list
        }));
    }
    function report() {
        if (timer)
            clearTimeout(timer);
        timer = 0;
        var began = performance.now(), answer;
        try {
            answer = withPolicy(readPictures(largest, false, lazy, false, read));
        } catch (e) {
            return;
        }
        last = performance.now();
        cost = last - began;
        if (!answer || answer.error || !answer.pictures)
            return;
        // Until the Referrer-Policy header is known, a download could carry a Referer the page forbids.
        if (answer.referrerPolicyPending) {
            var answered = window.webpixReferrerPolicyHeaderAnswered;
            if (answered && !waitingForPolicy) {
                waitingForPolicy = true;
                answered.then(soon, soon);
            }
            return;
        }
        read += answer.pictures.length;
        var list = [], length = 0;
        for (var i = 0; i < answer.pictures.length; ++i) {
            var picture = answer.pictures[i], address = picture[1];
            // A data: address of megabytes is left to the reading at the end of the load.
            if (!address || address.length > 4096)
                continue;
            list.push([address, picture[3] || "", picture[2] || ""]);
            length += address.length + 16;
            if (length > partLength) {
                send(answer, list);
                list = [];
                length = 0;
            }
        }
        if (list.length)
            send(answer, list);
    }
    // Every reading takes the page's own thread: no oftener than every 150 ms, nor than ten times its own cost.
    function soon() {
        if (ended)
            return;
        var wait = Math.max(150, cost * 10) - (performance.now() - last);
        if (wait <= 0)
            report();
        else if (!timer)
            timer = setTimeout(report, wait);
    }
    var observer = new MutationObserver(soon);
    observer.observe(document, { childList: true, subtree: true });
    // Once loaded, the page is read whole anyway.
    window.addEventListener("load", function () {
        ended = true;
        observer.disconnect();
        if (timer)
            clearTimeout(timer);
    });
})

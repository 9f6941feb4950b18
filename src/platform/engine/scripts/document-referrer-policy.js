// Called with a picture script's answer (or an empty object, to ask for the policy alone); adds the document's
// referrer policy: the header's, unless a <meta name="referrer"> sets one, the last that does (an unknown value
// changes nothing). A picture's referrerpolicy attribute is kept when it names a policy, and cleared otherwise.
//
// While the header's answer is still awaited (referrer-policy-header.js) and no <meta> decides, the answer says so
// with referrerPolicyPending and names the strictest policy, which stands if the header never comes. A web document
// for which that request was never made, or which got no answer, is under the strictest policy too.
(function (answer) {
    if (!answer || answer.error)
        return answer;
    var tokens = ["no-referrer", "no-referrer-when-downgrade", "same-origin", "origin", "strict-origin",
                  "origin-when-cross-origin", "strict-origin-when-cross-origin", "unsafe-url"];
    var legacy = { "never": "no-referrer", "default": "strict-origin-when-cross-origin", "always": "unsafe-url",
                   "origin-when-crossorigin": "origin-when-cross-origin" };
    // As the engine reads the attribute: one of the tokens, in any case, with nothing around it.
    if (answer.pictures) {
        answer.pictures.forEach(function(picture) {
            if (picture.length > 2) {
                var own = String(picture[2] || "").toLowerCase();
                picture[2] = tokens.indexOf(own) >= 0 ? own : "";
            }
        });
    }
    var policy = "";
    var metaPolicy = false;
    var metas = document.getElementsByTagName("meta");
    for (var i = 0; i < metas.length; ++i) {
        if (String(metas[i].getAttribute("name") || "").toLowerCase() !== "referrer")
            continue;
        var value = String(metas[i].getAttribute("content") || "").trim().toLowerCase();
        if (Object.prototype.hasOwnProperty.call(legacy, value))
            value = legacy[value];
        if (tokens.indexOf(value) >= 0) {
            policy = value;
            metaPolicy = true;
        }
    }
    answer.referrerPolicyPending = false;
    if (!metaPolicy && (location.protocol === "http:" || location.protocol === "https:")) {
        var header = window.webpixReferrerPolicyHeader;
        if (typeof header === "string") {
            header.split(",").forEach(function(token) {
                token = token.trim().toLowerCase();
                if (tokens.indexOf(token) >= 0)
                    policy = token;
            });
        } else {
            policy = "no-referrer";
            answer.referrerPolicyPending = header === null;
        }
    }
    answer.referrerPolicy = policy;
    return answer;
})

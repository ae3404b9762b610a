// The launcher's themes without the window: the styles a run has loaded and the glass buttons'
// colours of the plain look and of a style.
#pragma once

#include "common/services/MainServices.h"
#include "launcher/GlassButton.h"

#include <map>

namespace launcher {

// The styles loaded in this run, by name. A style file is loaded once; the style stays for the
// rest of the run, also when its file changes later.
class StyleRegistry {
public:
    // The style `name` of the program folder's themes/, loaded at its first use. Null when its
    // file is now missing or not a valid style: then the look must not change.
    const services::StyleFile *Style(const QString &programFolder, const QString &name);
    bool IsStyleRegistered(const QString &name) const { return m_styles.count(name) > 0; }

private:
    std::map<QString, services::StyleFile> m_styles;
};

// The glass buttons' colours: the plain look's fixed ones without a style, the style's otherwise
// (its window text, and its colours of a hot, a focused and a pressed button).
TGlassButton::Colors ButtonColors(const services::StyleFile *style);

}   // namespace launcher

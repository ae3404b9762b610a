#include "launcher/Themes.h"

#include "common/ValueForms.h"

#include <QFileInfo>

namespace launcher {

const services::StyleFile *StyleRegistry::Style(const QString &programFolder, const QString &name)
{
    // The file must still be there and valid; a style registered before keeps its first load.
    if (!QFileInfo(services::StyleFilePath(programFolder, name)).isFile())
        return nullptr;
    if (const auto known = m_styles.find(name); known != m_styles.end())
        return services::LoadStyleFile(programFolder, name) ? &known->second : nullptr;
    std::optional<services::StyleFile> style = services::LoadStyleFile(programFolder, name);
    if (!style)
        return nullptr;
    return &m_styles.emplace(name, std::move(*style)).first->second;
}

TGlassButton::Colors ButtonColors(const services::StyleFile *style)
{
    if (style)
        return {style->WindowText, style->Hot, style->Focused, style->Pressed};
    // The plain look, as $BBGGRR values.
    const auto c = [](quint32 bgr) { return ValueForms::BgrToQColor(bgr); };
    return {c(0x171717), c(0xF7EFE8), c(0xF7E0C9), c(0xF7E0C9)};
}

}   // namespace launcher

#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

namespace sorvide::highlight {

// The font style of an attribute.
struct FontStyles {
    bool bold = false;
    bool italic = false;
    bool operator==(const FontStyles&) const = default;
};

// One named look: foreground, background and font style. An unset colour
// shows the editor's own.
class HighlighterAttribute {
public:
    explicit HighlighterAttribute(QString name) : name_(std::move(name)) {}

    const QString& name() const { return name_; }
    const std::optional<QColor>& foreground() const { return foreground_; }
    const std::optional<QColor>& background() const { return background_; }
    FontStyles style() const { return style_; }

    void setForeground(const QColor& color);
    void setBackground(const QColor& color);
    void setStyle(FontStyles style);

    // Run after every change; the highlighter repaints its editors from here.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    void changed() const;

    QString name_;
    std::optional<QColor> foreground_;
    std::optional<QColor> background_;
    FontStyles style_;
    std::function<void()> onChange_;
};

} // namespace sorvide::highlight

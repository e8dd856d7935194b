#pragma once

#include <QObject>

#include <functional>

// Receives a file player's report that its file has played to the end.
class AudioPlayerDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::function<void()> onFinished() const { return onFinished_; }
    void setOnFinished(std::function<void()> callback) { onFinished_ = std::move(callback); }

    // The success flag carries nothing the player acts on.
    void audioPlayerDidFinishPlaying(bool successfully);

private:
    std::function<void()> onFinished_;
};

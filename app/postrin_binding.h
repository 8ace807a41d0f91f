#pragma once
// The program's binding of libpostrin.so, the e-mail sender: loaded by file name from the
// program's folder on first use (LoadPostrin), freed by UnloadPostrin. Senders reach the program
// as PostrinSender, which holds one reference to the sender and keeps the library loaded: an
// UnloadPostrin while a sender is still alive (the reporter's mailing thread) frees the library
// only once the last sender is gone.

#include "app/runtimelibrary.h"
#include "platform/mail/postrin_intf.h"

#include <QByteArray>
#include <QString>

#include <mutex>

namespace vb {

class TPostrinLibrary;

// One reference to a sender. Copies share the sender; the setters of the interface return it
// again, so `sender->SetSubject(...)->SetBody(...)` chains as the library intends.
class PostrinSender {
public:
    PostrinSender() = default;
    ~PostrinSender();
    PostrinSender(const PostrinSender &other);
    PostrinSender &operator=(const PostrinSender &other);
    PostrinSender(PostrinSender &&other) noexcept;
    PostrinSender &operator=(PostrinSender &&other) noexcept;

    postrin::IPostrin *operator->() const { return sender_; }
    postrin::IPostrin *get() const { return sender_; }
    explicit operator bool() const { return sender_ != nullptr; }
    void reset();

private:
    friend class TPostrinLibrary;
    PostrinSender(postrin::IPostrin *sender, TPostrinLibrary *library);
    postrin::IPostrin *sender_ = nullptr;
    TPostrinLibrary *library_ = nullptr;
};

class TPostrinLibrary {
public:
    // The library of `path`, or of the program's folder when empty (looked up at each load).
    explicit TPostrinLibrary(QString path = {});
    ~TPostrinLibrary();

    // Loads the library once; throws LibraryLoadError with the system's text, or the missing
    // export's refusal, and stays unloaded.
    void Load();
    // Frees the library now, or when the last live sender is released.
    void Unload();
    // A new sender (loads the library first).
    PostrinSender CreateSender();
    bool IsLoaded() const;
    QString Path() const;

private:
    friend class PostrinSender;
    void senderGone();

    QString path_;
    mutable std::mutex lock_;
    TRuntimeLibrary library_;
    int liveSenders_ = 0;
    bool unloadWanted_ = false;
};

// "libpostrin.so" in the program's folder.
QString GetPostrinPath();
// The process-wide binding and its two entries.
TPostrinLibrary &Postrin();
void LoadPostrin();
void UnloadPostrin();

// The text of a string the library handed over, which is freed.
QString TakePostrinString(postrin::WideChar *text);
// The boundary form of a text; valid as long as `text` lives.
inline const postrin::WideChar *PostrinText(const QString &text)
{
    return reinterpret_cast<const postrin::WideChar *>(text.utf16());
}

// An attachment's content in memory for IPostrin::AddAttachment. The sender copies the content
// during the call and keeps no reference, so the stream lives on the caller's stack.
class TPostrinByteStream final : public postrin::IPostrinStream {
public:
    explicit TPostrinByteStream(QByteArray content) : content_(std::move(content)) {}

    postrin::HResult QueryInterface(const postrin::TGuid &iid, void **object) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    postrin::HResult Read(void *buffer, uint32_t count, uint32_t *bytesRead) override;
    postrin::HResult Write(const void *buffer, uint32_t count, uint32_t *bytesWritten) override;
    postrin::HResult Seek(int64_t offset, uint32_t origin, uint64_t *newPosition) override;

private:
    QByteArray content_;
    qint64 position_ = 0;
};

} // namespace vb

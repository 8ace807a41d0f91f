/*
 * Manages the e-mail library's lifetime and the references to its senders. TPostrinLibrary loads
 * the library under its mutex and counts the live senders. A PostrinSender holds one sender
 * reference: a copy adds a reference and raises the count. reset releases the reference and calls
 * senderGone, which carries out an Unload that was put off while senders lived. TPostrinByteStream
 * serves an in-memory attachment through the library's stream interface, for reading only.
 */
#include "app/postrin_binding.h"

#include <cstdlib>
#include <cstring>

namespace vb {

PostrinSender::PostrinSender(postrin::IPostrin *sender, TPostrinLibrary *library) : sender_(sender), library_(library) {}

PostrinSender::~PostrinSender()
{
    reset();
}

// A copy of an empty sender stays empty and leaves the count alone. Otherwise the count is raised
// under the library's lock.
PostrinSender::PostrinSender(const PostrinSender &other) : sender_(other.sender_), library_(other.library_)
{
    if (sender_) {
        std::lock_guard<std::mutex> guard(library_->lock_);
        ++library_->liveSenders_;
        sender_->AddRef();
    }
}

PostrinSender &PostrinSender::operator=(const PostrinSender &other)
{
    if (this != &other) {
        // The new reference is taken before the old one is released, so the live count cannot
        // reach zero in between when both share one library.
        PostrinSender copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// A move hands the reference over without touching the count, and the source is left empty.
PostrinSender::PostrinSender(PostrinSender &&other) noexcept : sender_(other.sender_), library_(other.library_)
{
    other.sender_ = nullptr;
    other.library_ = nullptr;
}

PostrinSender &PostrinSender::operator=(PostrinSender &&other) noexcept
{
    if (this != &other) {
        reset();
        sender_ = other.sender_;
        library_ = other.library_;
        other.sender_ = nullptr;
        other.library_ = nullptr;
    }
    return *this;
}

void PostrinSender::reset()
{
    if (!sender_)
        return;
    // The sender's code lives in the library: release it before the library may go.
    sender_->Release();
    sender_ = nullptr;
    // This comes after Release, so a pending unload happens only once the sender's code is done.
    library_->senderGone();
    library_ = nullptr;
}

TPostrinLibrary::TPostrinLibrary(QString path) : path_(std::move(path)) {}

TPostrinLibrary::~TPostrinLibrary() = default;

QString TPostrinLibrary::Path() const
{
    return path_.isEmpty() ? GetPostrinPath() : path_;
}

void TPostrinLibrary::Load()
{
    std::lock_guard<std::mutex> guard(lock_);
    // An explicit Load cancels an unload that was waiting for senders, and so does CreateSender.
    unloadWanted_ = false;
    library_.Load(Path(), postrin::CreatePostrinName);
}

void TPostrinLibrary::Unload()
{
    std::lock_guard<std::mutex> guard(lock_);
    // While senders live, the unload is only marked; senderGone carries it out when the count
    // reaches zero.
    if (liveSenders_ > 0)
        unloadWanted_ = true;
    else
        library_.Unload();
}

bool TPostrinLibrary::IsLoaded() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return library_.IsLoaded();
}

PostrinSender TPostrinLibrary::CreateSender()
{
    std::lock_guard<std::mutex> guard(lock_);
    unloadWanted_ = false;
    // The result of library_.Load is used as the factory function.
    auto factory = reinterpret_cast<postrin::TCreatePostrin>(library_.Load(Path(), postrin::CreatePostrinName));
    postrin::IPostrin *sender = nullptr;
    // A negative result or a null sender throws before the count is raised.
    if (factory(&sender) < 0 || !sender)
        throw LibraryLoadError(QStringLiteral("Az e-mail küldő nem hozható létre."));
    ++liveSenders_;
    return PostrinSender(sender, this);
}

void TPostrinLibrary::senderGone()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Only the release that brings the count to zero carries out a pending unload.
    if (--liveSenders_ == 0 && unloadWanted_) {
        unloadWanted_ = false;
        library_.Unload();
    }
}

QString GetPostrinPath()
{
    return ProgramLibraryPath(QStringLiteral("libpostrin.so"));
}

TPostrinLibrary &Postrin()
{
    static TPostrinLibrary library;
    return library;
}

void LoadPostrin()
{
    Postrin().Load();
}

void UnloadPostrin()
{
    Postrin().Unload();
}

QString TakePostrinString(postrin::WideChar *text)
{
    if (!text)
        return {};
    // The text is read up to its terminating zero, and the buffer is then freed with free, so the
    // library must have allocated it with malloc.
    const QString result = QString::fromUtf16(text);
    std::free(text);
    return result;
}

postrin::HResult TPostrinByteStream::QueryInterface(const postrin::TGuid &iid, void **object)
{
    if (!object)
        return postrin::E_Pointer;
    if (postrin::SameGuid(iid, postrin::IID_IUnknown) || postrin::SameGuid(iid, postrin::IID_IPostrinStream)) {
        *object = static_cast<postrin::IPostrinStream *>(this);
        return postrin::S_Ok;
    }
    *object = nullptr;
    return postrin::E_NoInterface;
}

postrin::HResult TPostrinByteStream::Read(void *buffer, uint32_t count, uint32_t *bytesRead)
{
    // At most what is left after position_ is copied: with 10 bytes left and a count of 4096, 10
    // are copied and 1 is returned instead of S_Ok. A position past the end gives a negative n,
    // which is clamped to zero.
    const qint64 n = std::min<qint64>(count, content_.size() - position_);
    if (n > 0)
        std::memcpy(buffer, content_.constData() + position_, static_cast<size_t>(n));
    position_ += std::max<qint64>(n, 0);
    if (bytesRead)
        *bytesRead = static_cast<uint32_t>(std::max<qint64>(n, 0));
    return n < qint64(count) ? 1 : postrin::S_Ok;
}

// The stream cannot be written: it reports zero bytes and fails.
postrin::HResult TPostrinByteStream::Write(const void *, uint32_t, uint32_t *bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return postrin::E_Fail;
}

postrin::HResult TPostrinByteStream::Seek(int64_t offset, uint32_t origin, uint64_t *newPosition)
{
    // Origin 0 counts from the start, 1 from the current position and 2 from the end. Any other
    // origin, or a target before the start, fails and leaves position_ unchanged. A target past
    // the end is accepted, and Read then returns nothing.
    const qint64 base = origin == 0 ? 0 : origin == 1 ? position_ : origin == 2 ? content_.size() : -1;
    if (base < 0 || base + offset < 0)
        return postrin::E_Fail;
    position_ = base + offset;
    if (newPosition)
        *newPosition = static_cast<uint64_t>(position_);
    return postrin::S_Ok;
}

} // namespace vb

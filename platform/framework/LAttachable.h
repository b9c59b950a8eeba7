// Objects that can carry attachments, and the attachments themselves. An attachment
// runs for the messages it was made for and says whether the host's own handling goes
// on afterwards.
#pragma once

#include <MacTypes.h>
#include <PP_Messages.h>

#include <memory>
#include <vector>

class LAttachment;
class LStream;

class LAttachable {
public:
    LAttachable();
    LAttachable(const LAttachable&) = delete;
    LAttachable& operator=(const LAttachable&) = delete;
    virtual ~LAttachable();

    // inBefore: the attachment to insert before (nil: at the end). inOwnsAttachment:
    // the host deletes the attachment when it is deleted itself.
    virtual void AddAttachment(LAttachment* inAttachment, LAttachment* inBefore = nullptr,
                               Boolean inOwnsAttachment = true);
    virtual void RemoveAttachment(LAttachment* inAttachment);
    // Runs the attachments for a message; false when one of them says the host's
    // own handling must not run.
    Boolean ExecuteAttachments(MessageT inMessage, void* ioParam);
    const std::vector<LAttachment*>& GetAttachments() const { return mAttachments; }

private:
    std::vector<LAttachment*> mAttachments;
    std::shared_ptr<bool> mAlive;
};

class LAttachment {
public:
    enum { class_ID = FOUR_CHAR_CODE("attc") };
    explicit LAttachment(MessageT inMessage = msg_AnyMessage, Boolean inExecuteHost = true);
    explicit LAttachment(LStream* inStream);
    LAttachment(const LAttachment&) = delete;
    LAttachment& operator=(const LAttachment&) = delete;
    virtual ~LAttachment();

    // Runs ExecuteSelf when the message is the attachment's own; true when the host's
    // own handling goes on.
    virtual Boolean Execute(MessageT inMessage, void* ioParam);
    MessageT GetMessage() const { return mMessage; }
    void SetMessage(MessageT inMessage) { mMessage = inMessage; }
    Boolean GetExecuteHost() const { return mExecuteHost; }
    void SetExecuteHost(Boolean inExecute) { mExecuteHost = inExecute; }
    LAttachable* GetOwnerHost() const { return mOwnerHost; }
    virtual void SetOwnerHost(LAttachable* inHost) { mOwnerHost = inHost; }

protected:
    virtual void ExecuteSelf(MessageT inMessage, void* ioParam);

    MessageT mMessage;
    Boolean mExecuteHost;
    LAttachable* mOwnerHost = nullptr;
    friend class LAttachable;
    bool mOwnedByHost = false;
};

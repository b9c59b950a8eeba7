// Broadcasting stays safe when listeners delete the broadcaster or each other.
#include <LBroadcaster.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Recorder : LListener {
    std::vector<MessageT> heard;
    std::function<void(MessageT)> onMessage;
    void ListenToMessage(MessageT inMessage, void*) override {
        heard.push_back(inMessage);
        if (onMessage)
            onMessage(inMessage);
    }
};

TEST(Broadcast, EveryListenerHearsEachMessageOnceInOrder) {
    LBroadcaster b;
    Recorder r1, r2;
    b.AddListener(&r1);
    b.AddListener(&r2);
    b.AddListener(&r1); // twice is once
    b.BroadcastMessage(7);
    b.StopBroadcasting();
    b.BroadcastMessage(8);
    b.StartBroadcasting();
    b.RemoveListener(&r2);
    b.BroadcastMessage(9);
    EXPECT_EQ(r1.heard, (std::vector<MessageT>{7, 9}));
    EXPECT_EQ(r2.heard, (std::vector<MessageT>{7}));
}

TEST(Broadcast, ListenerDeletingTheBroadcasterStopsTheBroadcastSafely) {
    auto* b = new LBroadcaster;
    Recorder first, second;
    first.onMessage = [&](MessageT) { delete b; };
    b->AddListener(&first);
    b->AddListener(&second);
    b->BroadcastMessage(1);
    EXPECT_EQ(first.heard, (std::vector<MessageT>{1}));
    EXPECT_TRUE(second.heard.empty()) << "a deleted broadcaster sends nothing further";
    // The listeners no longer know the broadcaster: their own deletion must not touch it.
}

TEST(Broadcast, ListenerDeletingAnotherListenerSkipsIt) {
    LBroadcaster b;
    Recorder first;
    auto* second = new Recorder;
    Recorder third;
    first.onMessage = [&](MessageT) {
        delete second;
        second = nullptr;
    };
    b.AddListener(&first);
    b.AddListener(second);
    b.AddListener(&third);
    b.BroadcastMessage(5);
    EXPECT_EQ(first.heard, (std::vector<MessageT>{5}));
    EXPECT_EQ(third.heard, (std::vector<MessageT>{5}));
    EXPECT_FALSE(b.HasListener(second));
}

TEST(Broadcast, ListenerAddedDuringABroadcastHearsOnlyLaterOnes) {
    LBroadcaster b;
    Recorder first, late;
    first.onMessage = [&](MessageT) { b.AddListener(&late); };
    b.AddListener(&first);
    b.BroadcastMessage(1);
    b.BroadcastMessage(2);
    EXPECT_EQ(late.heard, (std::vector<MessageT>{2}));
}

// A deleted listener takes itself off its broadcasters' lists: the broadcaster no longer
// has it, and the next broadcast reaches the listeners on either side of it.
TEST(Broadcast, DeletingAListenerUnregistersIt) {
    LBroadcaster b;
    Recorder before, after;
    auto* gone = new Recorder;
    b.AddListener(&before);
    b.AddListener(gone);
    b.AddListener(&after);
    delete gone;
    EXPECT_FALSE(b.HasListener(gone)) << "the deleted listener is still registered";
    b.BroadcastMessage(3);
    EXPECT_EQ(before.heard, (std::vector<MessageT>{3}));
    EXPECT_EQ(after.heard, (std::vector<MessageT>{3}));
}

} // namespace

// A stream whose TLS records leave from the BIO's sender thread: the last
// bytes of an object may go between two steps, and the object is done only
// when a step says so, never before (a sender that took the stream for idle
// in between would start the object again).
#include <poll.h>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <string>

#include "bio/ssl_bio.h"
#include "psocket_stream_harness.h"

namespace {

using namespace sockstream_test;

PObject binaryOf(const std::string& path)
{
    PObject::binary_type b;
    b.path = ustring(path);
    PObject o;
    o = b;
    return o;
}

} // namespace

TEST(PSocketStreamTlsSender, ObjectIsDoneOnlyOnceAStepFindsTheThreadsBytesGone)
{
    Link link({"tls", true, false});
    ASSERT_TRUE(link.ok()) << link.error();
    BIO* bio = qelt::newCoalescingSocketBio(link.senderFd(), 128 * 1024);
    ASSERT_TRUE(bio);
    SSL_set_bio(link.senderSsl(), bio, bio);
    ASSERT_TRUE(qelt::engageSocketBioSender(bio, true, "qm-tlssnd-test"));

    TempDir dir;
    const std::string content = makeContent((3u << 20) + 77, 5);
    ASSERT_TRUE(writeFile(dir.file("src"), content));
    PObject out;
    out["file"] = binaryOf(dir.file("src"));
    link.receiver().SetRecvLocation(ustring(dir.file("recv")));
    PSocketStream& tx = link.sender();
    PSocketStream& rx = link.receiver();
    tx.SetSend(out);

    PObject in;
    bool received = false;
    auto pump = [&] {
        for (int i = 0; i < 64 && !received; ++i) {
            if (!rx.HasMoreObjectToRead() && rx.Recv(65536) != PSocketStream::ERR_OK &&
                !link.receiverHasBuffered())
                return;
            received = rx.GetNextAvailibleReceivedObject(in) == PSocketStream::ERR_OK;
        }
    };
    bool sent = false;
    for (int step = 0; step < 100000 && !sent; ++step) {
        const int r = tx.Send(65536);
        if (r == PSocketStream::ERR_OK) {
            sent = true;
            break;
        }
        ASSERT_EQ(PSocketStream::ERR_WOULD_BLOCK, r);
        // Let the thread send all it holds, the peer reading: a step that
        // handed over the object's last bytes leaves it open all the same.
        for (int wait = 0; wait < 1000 && BIO_wpending(bio) > 0; ++wait) {
            pump();
            if (BIO_wpending(bio) > 0 && qelt::waitForSocketBioSender(bio)) {
                pollfd p{qelt::socketBioSenderWakeFd(bio), POLLIN, 0};
                ::poll(&p, 1, 10);
                qelt::drainSocketBioSenderWake(bio);
            }
        }
        ASSERT_TRUE(tx.IsTransferring()) << "the object counts as done before a step said so, step " << step;
    }
    ASSERT_TRUE(sent);
    EXPECT_FALSE(tx.IsTransferring());
    for (int i = 0; i < 1000 && !received; ++i) {
        pump();
        pollfd p{link.receiverFd(), POLLIN, 0};
        if (!received)
            ::poll(&p, 1, 10);
    }
    ASSERT_TRUE(received);
    EXPECT_EQ(content.size(), in["file"].asBinary().length);
    EXPECT_EQ(sha256Hex(content), sha256OfFile(in["file"].asBinary().path.c_str_utf8()));
}

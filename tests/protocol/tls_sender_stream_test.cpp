// A stream whose TLS records leave from the BIO's sender thread: the last
// bytes of an object may go between two steps, and the object is done only
// when a step says so, never before (a sender that took the stream for idle
// in between would start the object again).
#include <poll.h>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <string>
#include <vector>

#include "bio/ssl_bio.h"
#include "psocket_stream_harness.h"
#include "support/wait_until.h"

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
    const qm_test::Deadline deadline;
    for (int step = 0; !sent && !deadline.expired(); ++step) {
        const int r = tx.Send(65536);
        if (r == PSocketStream::ERR_OK) {
            sent = true;
            break;
        }
        ASSERT_EQ(PSocketStream::ERR_WOULD_BLOCK, r);
        // Let the thread send all it holds, the peer reading: a step that
        // handed over the object's last bytes leaves it open all the same.
        while (BIO_wpending(bio) > 0 && !deadline.expired()) {
            pump();
            if (BIO_wpending(bio) > 0 && qelt::waitForSocketBioSender(bio)) {
                pollfd p{qelt::socketBioSenderWakeFd(bio), POLLIN, 0};
                ::poll(&p, 1, 10);
                qelt::drainSocketBioSenderWake(bio);
            }
        }
        ASSERT_TRUE(tx.IsTransferring()) << "the object counts as done before a step said so, step " << step;
    }
    ASSERT_TRUE(sent) << "waited " << qm_test::kWaitMs << " ms for the object to leave";
    EXPECT_FALSE(tx.IsTransferring());
    while (!received && !deadline.expired()) {
        pump();
        pollfd p{link.receiverFd(), POLLIN, 0};
        if (!received)
            ::poll(&p, 1, 10);
    }
    ASSERT_TRUE(received) << "waited " << qm_test::kWaitMs << " ms for the peer to read the object";
    EXPECT_EQ(content.size(), in["file"].asBinary().length);
    EXPECT_EQ(sha256Hex(content), sha256OfFile(in["file"].asBinary().path.c_str_utf8()));
}

// A small upload's unit (its header and file object sent as one batch)
// through the coalescing BIO, with no sender thread: the step that reports
// it sent leaves nothing held, so the peer reads it whole with no further
// call on the sending side (none may come while the loop waits for an answer).
TEST(PSocketStreamTlsCoalescing, SmallUnitIsWholeAtThePeerAfterOneStep)
{
    {
        Link link({"tls", true, false});
        ASSERT_TRUE(link.ok()) << link.error();
        BIO* bio = qelt::newCoalescingSocketBio(link.senderFd(), 128 * 1024);
        ASSERT_TRUE(bio);
        SSL_set_bio(link.senderSsl(), bio, bio);

        TempDir dir;
        const std::string content = makeContent(4096, 7);
        ASSERT_TRUE(writeFile(dir.file("small-src"), content));
        PObject header;
        header["command"] = PObject::integer_type(2);
        header["path"] = "/remote/small";
        PObject file;
        file["file"]["data"] = binaryOf(dir.file("small-src"));
        PObject unit;
        unit["array"].asArray().push_back(header);
        unit["array"].asArray().push_back(file);
        link.sender().SetBatchSend(unit);
        ASSERT_EQ(PSocketStream::ERR_OK, link.sender().Send(1 << 20)) << "one step takes the whole unit";
        EXPECT_EQ(0, BIO_wpending(bio)) << "bytes held back at the end of the step";

        std::vector<PObject> got;
        for (const qm_test::Deadline deadline; got.size() < 2 && !deadline.expired();) {
            PSocketStream& rx = link.receiver();
            if (!rx.HasMoreObjectToRead()) {
                pollfd p{link.receiverFd(), POLLIN, 0};
                if (!link.receiverHasBuffered())
                    ::poll(&p, 1, 100);
                const int r = rx.Recv(65536);
                ASSERT_TRUE(r == PSocketStream::ERR_OK || r == PSocketStream::ERR_WOULD_BLOCK) << r;
            }
            PObject object;
            const int r = rx.GetNextAvailibleReceivedObject(object);
            ASSERT_TRUE(r == PSocketStream::ERR_OK || r == PSocketStream::ERR_WOULD_BLOCK) << r;
            if (r == PSocketStream::ERR_OK) {
                got.push_back(object);
                // As the receiving role does once it has read the header.
                rx.SetRecvLocation(got.size() == 1 ? ustring(dir.file("small-in")) : ustring());
            }
        }
        ASSERT_EQ(2u, got.size()) << "waited " << qm_test::kWaitMs << " ms for the unit at the peer";
        EXPECT_TRUE(got[0] == header) << got[0].toString();
        const PObject::binary_type& b = static_cast<const PObject&>(got[1])["file"]["data"].asBinary();
        EXPECT_EQ(content.size(), b.length);
        EXPECT_EQ(sha256Hex(content), sha256OfFile(b.path.c_str_utf8()));
    }
}

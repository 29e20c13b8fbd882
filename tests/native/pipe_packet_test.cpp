/*
 * Tests the pipe packet helpers on packets filled with a known byte pattern. ApplyDispatchResult
 * must change at most the command and job id, with the rest of the packet compared byte for byte.
 * The string helpers must stay inside their fixed 260-character fields. MakePipeName must append
 * the session id to the class name.
 */
#include "common/pipe_packet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

PipePacket Filled(int32_t command) {
    PipePacket packet;
    auto* bytes = reinterpret_cast<unsigned char*>(&packet);
    // Each byte gets i * 7 + 3 (3, 10, 17, ...), wrapping past 255, so any changed or shifted byte
    // in the reply shows up in the memcmp.
    for (size_t i = 0; i < sizeof packet; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    packet.command = command;
    packet.jobId = 777;
    return packet;
}

TEST(PipePacket, ReplyFollowsCommandAndResult) {
    struct Case {
        int32_t command, result, replyCommand, replyJobId;
    } cases[] = {
        {CMD_STARTDOC, 41, CMD_STARTDOC, 41},  // job id assigned
        {CMD_STARTDOC, 0, CMD_STARTDOC, 0},    // refused: the sent id is overwritten too
        {CMD_ADD_PAGE, 1, CMD_ADD_PAGE, 777},
        {CMD_ADD_PAGE, 0, 0, 777},
        {CMD_ENDDOC, 1, CMD_ENDDOC, 777},
        {CMD_ENDDOC, 0, 0, 777},
        {4711, 0, 4711, 777},
        {0, 5, 0, 777},
    };
    for (const Case& c : cases) {
        PipePacket sent = Filled(c.command);
        PipePacket reply = sent;
        ApplyDispatchResult(reply, c.result);
        EXPECT_EQ(reply.command, c.replyCommand) << c.command << "/" << c.result;
        EXPECT_EQ(reply.jobId, c.replyJobId) << c.command << "/" << c.result;
        // Everything past the two header fields comes back byte for byte.
        EXPECT_EQ(0, std::memcmp(reinterpret_cast<char*>(&sent) + 8,
                                 reinterpret_cast<char*>(&reply) + 8, sizeof sent - 8));
    }
}

TEST(PipePacket, StringFieldsStayWithinTheirField) {
    PipePacket packet = Filled(CMD_STARTDOC);
    for (auto& c : packet.formName) c = u'x';  // no terminating zero at all
    EXPECT_EQ(ReadPacketString(packet.formName), std::u16string(260, u'x'));

    WritePacketString(packet.documentName, u"Report");
    EXPECT_EQ(ReadPacketString(packet.documentName), u"Report");

    WritePacketString(packet.formName, std::u16string(300, u'y'));
    // Writing 300 characters into the 260-character field keeps 259 of them and puts the zero in
    // the last slot.
    EXPECT_EQ(ReadPacketString(packet.formName), std::u16string(259, u'y'));
    EXPECT_EQ(packet.formName[259], u'\0');
}

TEST(PipePacket, PipeNameCarriesSessionId) {
    EXPECT_EQ(MakePipeName(u"PellacorClassName", 1), u"\\\\.\\pipe\\PellacorClassName1");
    EXPECT_EQ(MakePipeName(u"PellacorClassName", 0), u"\\\\.\\pipe\\PellacorClassName0");
    EXPECT_NE(MakePipeName(u"PellacorClassName", 2), MakePipeName(u"PellacorClassName", 12));
}

}  // namespace

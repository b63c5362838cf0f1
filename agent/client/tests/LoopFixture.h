// What the loop's tests share: the double installed, a measure logger in a temporary folder, an
// authentication handler, the loop's objects and a stand-in action site the double never reads.
#pragma once

#include "agent/client/ServiceLoop.h"
#include "agent/client/tests/FakeLoopServices.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

class LoopFixture {
public:
    LoopFixture()
        : measureLogger(Location("measure.log"), Location("measure.tmp"),
                        Location("measure.stamp")) {
        ResetServiceLoopStatics();
        services.actionSite = ActionSite();
        services.recreatedSite = ActionSite();
        objects.authentication = &authentication;
        objects.measureLogger = &measureLogger;
        objects.busyTracker = &tracker;
        objects.uploadWorker = &uploadWorker;
        objects.fastEvaluationWorker = &fastEvaluationWorker;
        objects.httpServerWorker = &httpServerWorker;
        objects.actionSite = ActionSite();
    }
    ~LoopFixture() { ResetServiceLoopStatics(); }

    // An address the double hands around as the action site; nothing dereferences it.
    const Site* ActionSite() const { return reinterpret_cast<const Site*>(&siteStandIn); }

    static ControlCommand Command(std::uint32_t id, std::uint32_t value = 0,
                                  std::uint32_t second = 0) {
        ControlCommand command;
        command.type = static_cast<ClientCommandID>(id);
        command.argument1 = value;
        command.argument2 = second;
        return command;
    }

    FileLocation Location(const std::string& name) const {
        return FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Child(name)));
    }

    Testing::TemporaryFolder folder;
    FakeLoopServices services;
    AuthenticationHandler authentication;
    ClientMeasureLogger measureLogger;
    IdleLoopWorker uploadWorker, fastEvaluationWorker, httpServerWorker;
    ClientBusyTracker tracker;
    bool& busy = tracker.busy;
    ServiceLoopObjects objects;

private:
    alignas(16) unsigned char siteStandIn[16] = {};
};

// Runs a test under each of the locales a service may run in.
class LocaleParam : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { std::setlocale(LC_ALL, GetParam()); }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

/*
 * Pins down what callers of a secret store may rely on, first with MemorySecretStore and then with
 * LibsecretStore. The central rule is that "no such entry" is a successful result holding an empty
 * optional, while a store that cannot be reached is an error which isSecretStoreUnavailable()
 * recognises.
 */
#include "common/secret_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace vc {
namespace {

TEST(SecretStore, MemoryStoreContract) {
  MemorySecretStore store;
  // Two layers: the outer result says whether the store answered, the inner optional whether the
  // entry exists.
  auto absent = store.get("tts-key");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  EXPECT_TRUE(store.erase("tts-key"));  // erasing nothing is fine

  ASSERT_TRUE(store.set("tts-key", "first"));
  // The explicit length 7 keeps the embedded NUL; a plain literal would stop after "bin".
  ASSERT_TRUE(store.set("other", std::string("bin\0ary", 7)));
  ASSERT_TRUE(store.set("tts-key", "second"));
  EXPECT_EQ(store.get("tts-key").value(), "second");
  EXPECT_EQ(store.get("other").value(), std::string("bin\0ary", 7));

  ASSERT_TRUE(store.erase("tts-key"));
  EXPECT_FALSE(store.get("tts-key").value().has_value());
  EXPECT_TRUE(store.get("other").value().has_value());
}

TEST(SecretStore, UnavailableIsToldApartFromAbsent) {
  MemorySecretStore store;
  ASSERT_TRUE(store.set("k", "v"));
  // Each of get, set and erase must now fail, and the refused set and erase must leave "v" in
  // place for the check at the end.
  store.setAvailable(false);
  const auto got = store.get("k");
  ASSERT_FALSE(got);
  EXPECT_TRUE(isSecretStoreUnavailable(got.error()));
  const auto set = store.set("k", "w");
  ASSERT_FALSE(set);
  EXPECT_TRUE(isSecretStoreUnavailable(set.error()));
  const auto erased = store.erase("k");
  ASSERT_FALSE(erased);
  EXPECT_TRUE(isSecretStoreUnavailable(erased.error()));

  store.setAvailable(true);
  EXPECT_EQ(store.get("k").value(), "v");  // nothing changed while it was away
}

TEST(SecretStore, UnavailableErrorShape) {
  EXPECT_EQ(secretStoreUnavailable().message(), "secret store unavailable");
  EXPECT_EQ(secretStoreUnavailable("no bus").message(), "secret store unavailable: no bus");
  EXPECT_TRUE(isSecretStoreUnavailable(secretStoreUnavailable("x")));
  // A bare prefix match would accept this text; the words must end there or be followed by a colon
  // and a detail, as in the second line above.
  EXPECT_FALSE(isSecretStoreUnavailable(Error("secret store unavailableness")));
  EXPECT_FALSE(isSecretStoreUnavailable(Error("read failed")));
}

TEST(SecretStore, LibsecretWithoutASessionBusReportsUnavailable) {
  // Point D-Bus at a socket that does not exist: the store must say "unavailable", not "absent".
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vowcaster-test-bus", 1);
  LibsecretStore store;
  const auto got = store.get("vowcaster-test-entry");
  ASSERT_FALSE(got);
  EXPECT_TRUE(isSecretStoreUnavailable(got.error())) << got.error().message();
  // Writing has to report the missing bus as well, so a caller never takes the secret for stored.
  const auto set = store.set("vowcaster-test-entry", "x");
  ASSERT_FALSE(set);
  EXPECT_TRUE(isSecretStoreUnavailable(set.error())) << set.error().message();
}

}  // namespace
}  // namespace vc

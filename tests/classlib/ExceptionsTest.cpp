// The root class of errors and the chaining of their messages.
#include <gtest/gtest.h>

#include "classlib/ErrorChain.h"
#include "classlib/Exceptions.h"

namespace {

TEST(ChainError, KeepsTheClassAndPutsTheContextFirst) {
  try {
    try {
      throw EIniFileException("Unable to write to x.ini");
    } catch (const Exception& error) {
      // ChainError has to throw the same class it was given: the outer handler takes
      // EIniFileException alone, so a plain Exception would leave the test body uncaught.
      ChainError(error, "Disk full");
    }
  } catch (const EIniFileException& error) {
    EXPECT_EQ(error.Message(), "Disk full -> Unable to write to x.ini");
    return;
  }
  FAIL() << "the chained error lost its class";
}

TEST(ChainError, RootClassStaysRootClass) {
  // The handler for the derived class stands first, because the one for Exception would catch it
  // too and hide a change of class.
  try {
    ChainError(Exception("inner"), "outer");
  } catch (const EIniFileException&) {
    FAIL() << "gained a class";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "outer -> inner");
  }
}

}  // namespace

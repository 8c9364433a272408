// Run-time classes, dynamic creation by name, the exception macros and the debug log.
#include "fixtures.h"

#include "testroot.h"

#include <afxx/app.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The base is only DYNAMIC and the derived class is DYNCREATE, so one has run-time class data
// without a factory and the other can be built by name. Neither is declared serial, which is why
// IsSerializable must be false for the derived class.
class CTestBase : public CObject {
    DECLARE_DYNAMIC(CTestBase)
};
class CTestDerived : public CTestBase {
    DECLARE_DYNCREATE(CTestDerived)
};

// The second argument is the link IsKindOf follows upwards, so it has to name the real C++ base:
// CTestDerived to CTestBase to CObject.
IMPLEMENT_DYNAMIC(CTestBase, CObject)
IMPLEMENT_DYNCREATE(CTestDerived, CTestBase)

// Counts the live objects of an exception class.
class CCountedException : public CException {
public:
    CCountedException() { ++s_nLive; }
    ~CCountedException() override { --s_nLive; }
    // Shared by every test that throws this class, so each has to bring it back to 0. A leak
    // leaves it at 1 and a second free takes it to -1, so both show up in a comparison with 0.
    static int s_nLive;
};
int CCountedException::s_nLive = 0;

}  // namespace

TEST(RuntimeClasses, KnowTheirBasesAndNames)
{
    CTestDerived derived;
    EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CTestBase)));
    EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(derived.IsKindOf(RUNTIME_CLASS(CTestPoint)));
    EXPECT_STREQ(derived.GetRuntimeClass()->m_lpszClassName, "CTestDerived");
    EXPECT_FALSE(derived.IsSerializable());
    EXPECT_TRUE(CTestPoint().IsSerializable());
    EXPECT_EQ(CRuntimeClass::FromName("CTestPoint"), RUNTIME_CLASS(CTestPoint));
    EXPECT_EQ(CRuntimeClass::FromName("CTestDerived"), RUNTIME_CLASS(CTestDerived));
    // The lookup by name covers the library's own classes too, not only those registered by the
    // tests.
    EXPECT_EQ(CRuntimeClass::FromName("CFileException"), RUNTIME_CLASS(CFileException));
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
}

TEST(RuntimeClasses, CreateOnlyWhatIsCreatable)
{
    // CreateObject returns a heap object the caller owns, hence the unique_ptr.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CTestDerived"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CTestDerived)));
    std::unique_ptr<CObject> point(RUNTIME_CLASS(CTestPoint)->CreateObject());
    EXPECT_TRUE(point->IsKindOf(RUNTIME_CLASS(CTestPoint)));
    // A class without a factory gives null, as an unknown name does below; neither throws.
    EXPECT_EQ(RUNTIME_CLASS(CTestBase)->CreateObject(), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("CNoSuchClass"), nullptr);
}

TEST(ExceptionMacros, CatchDeletesTheExceptionAndThrowLastPassesItOn)
{
    bool caught = false;
    TRY
    {
        THROW(new CCountedException);
    }
    // The blocks are tried in order. CCountedException derives straight from CException, so this
    // one must be passed over and the next one entered.
    CATCH(CFileException, e)
    {
        ADD_FAILURE() << "wrong handler";
    }
    AND_CATCH(CException, e)
    {
        caught = true;
        // Still 1 inside the handler: the exception is freed only at END_CATCH, and the count is 0
        // after it.
        EXPECT_EQ(CCountedException::s_nLive, 1);
    }
    END_CATCH
    EXPECT_TRUE(caught);
    EXPECT_EQ(CCountedException::s_nLive, 0);

    CException* outer = nullptr;
    try {
        TRY
        {
            THROW(new CCountedException);
        }
        CATCH_ALL(e)
        {
            // Passes on the same object, so the inner block must not free it on the way out; the
            // count of 1 further down proves that.
            THROW_LAST();
        }
        END_CATCH_ALL
    } catch (CException* e) {
        outer = e;
    }
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(CCountedException::s_nLive, 1);
    // A plain C++ catch has no END_CATCH to free the exception, so the handler has to do it.
    outer->Delete();
    EXPECT_EQ(CCountedException::s_nLive, 0);

    // An exception that does not delete itself stays after Delete.
    CCountedException onStack;
    // Must be cleared before Delete, which would otherwise call delete on an object on the stack.
    // The destructor at the end of the test then takes the count back to 0 for the next one.
    onStack.m_bAutoDelete = FALSE;
    onStack.Delete();
    EXPECT_EQ(CCountedException::s_nLive, 1);
}

// Handlers written either way free the exception once: by Delete or delete in the block, or
// by the block's end; passed on to an outer block, by that one.
TEST(ExceptionMacros, AHandlerThatFreesTheExceptionItselfFreesItOnce)
{
    TRY
    {
        THROW(new CCountedException);
    }
    CATCH(CException, e)
    {
        // From here e dangles, and END_CATCH must not free it again: the count goes from 1 to 0,
        // and a second free would make it -1.
        e->Delete();
    }
    END_CATCH
    EXPECT_EQ(CCountedException::s_nLive, 0);

    TRY
    {
        TRY
        {
            THROW(new CCountedException);
        }
        CATCH_ALL(e)
        {
            THROW_LAST();
        }
        END_CATCH_ALL
    }
    CATCH(CException, e)
    {
        // Plain delete goes round Delete and its m_bAutoDelete test, yet the end of the block must
        // still leave the exception alone.
        delete e;
    }
    END_CATCH
    EXPECT_EQ(CCountedException::s_nLive, 0);
}

TEST(Exceptions, FileCausesFollowTheSystemErrors)
{
    struct Case {
        LONG error;
        int cause;
    };
    // Two system errors may share a cause, as both disk-full codes do, and ERROR_NOT_SUPPORTED
    // shows a code that ends up as genericException.
    const Case cases[] = {
        {ERROR_SUCCESS, CFileException::none},
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_INVALID_HANDLE, CFileException::invalidFile},
        {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
        {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
        {ERROR_CRC, CFileException::hardIO},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_NOT_SUPPORTED, CFileException::genericException},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileException::OsErrorToException(c.error), c.cause) << c.error;
    // The numbers are the ones stored causes and messages are keyed by.
    EXPECT_EQ(CFileException::sharingViolation, 11);
    EXPECT_EQ(CFileException::diskFull, 13);
    EXPECT_EQ(CArchiveException::badSchema, 7);
}

TEST(Exceptions, MessagesNameTheFile)
{
    CFileException e(CFileException::sharingViolation, ERROR_SHARING_VIOLATION, "C:\\x\\clip.avi");
    char text[200];
    // Starts at 99 so that the 0 checked below must have been written by the call.
    UINT help = 99;
    ASSERT_TRUE(e.GetErrorMessage(text, sizeof text, &help));
    EXPECT_NE(std::string(text).find("C:\\x\\clip.avi"), std::string::npos);
    EXPECT_EQ(help, 0u);
    // Too small for the message: 7 characters and the terminator fit, and the call still reports
    // success with the text cut.
    char small[8];
    ASSERT_TRUE(e.GetErrorMessage(small, sizeof small));
    EXPECT_EQ(std::strlen(small), 7u);
    EXPECT_FALSE(CUserException().GetErrorMessage(text, sizeof text));
}

class Diagnostics : public win32test::MachineRootTest {};

TEST_F(Diagnostics, TraceGoesToTheDebugLog)
{
    TRACE("frame %ld of %s\n", static_cast<LONG>(12), "clip");
    std::ifstream log(root.path() + "/debug.log");
    std::string line;
    // In a release build TRACE writes nothing, so the read fails and line stays empty; the same
    // code serves both builds.
    std::getline(log, line);
#ifdef _DEBUG
    EXPECT_EQ(line, "frame 12 of clip");
#else
    EXPECT_EQ(line, "");
#endif
}

TEST_F(Diagnostics, AssertEndsTheProgramInDebugBuildsAndVerifyAlwaysEvaluates)
{
    int evaluated = 0;
    // The increment is a side effect inside the macro: it has to happen once in release builds
    // too, where ASSERT would drop it.
    VERIFY(++evaluated == 1);
    EXPECT_EQ(evaluated, 1);
#ifdef _DEBUG
    // Makes the death test start the program afresh instead of continuing from a bare fork, so it
    // has to be set before EXPECT_DEATH. The failing assertion ends only that child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ASSERT(evaluated == 2), "assertion failed");
#endif
}

TEST(AppHooks, ReturnWhatTheApplicationSetsAndTheProgramNameBefore)
{
    EXPECT_STREQ(AfxGetAppName(), "mfc_core_tests");
    EXPECT_EQ(AfxGetApp(), nullptr);
    // Made-up handle values: the test only compares them.
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(0x1000);
    HINSTANCE resources = reinterpret_cast<HINSTANCE>(0x2000);
    afx::detail::SetInstanceHandle(instance);
    EXPECT_EQ(AfxGetInstanceHandle(), instance);
    // Until a resource handle is set, the instance handle stands in for it: 0x1000 here, 0x2000
    // after AfxSetResourceHandle.
    EXPECT_EQ(AfxGetResourceHandle(), instance);
    AfxSetResourceHandle(resources);
    EXPECT_EQ(AfxGetResourceHandle(), resources);
    afx::detail::SetAppName("Zun Edit");
    EXPECT_STREQ(AfxGetAppName(), "Zun Edit");
    // The name and both handles are state of the whole process, so they are put back for whatever
    // test runs next.
    afx::detail::SetAppName("mfc_core_tests");
    AfxSetResourceHandle(nullptr);
    afx::detail::SetInstanceHandle(nullptr);
}

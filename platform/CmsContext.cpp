/*
 * Keeps one LittleCMS context for the process and catches the errors the library logs. Both
 * handlers lead to one function that stores the last code and text per thread, so the query and
 * clear calls must run on the thread that made the failing call.
 */
#include "CmsContext.h"

#include <atomic>
#include <string>

#include <lcms2.h>

#include "CmsStatus.h"

namespace {

// Kept apart from the code, because LittleCMS can also log an error whose code is 0.
thread_local bool tHasError = false;
thread_local unsigned tCode = 0;
thread_local std::string tText;
std::atomic<unsigned long> gErrorCount{0};

void logHandler(cmsContext, cmsUInt32Number code, const char* text)
{
    tHasError = true;
    tCode = code;
    tText = text ? text : "";
    ++gErrorCount;
}

struct ContextHolder {
    cmsContext context;
    ContextHolder()
    {
        context = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(context, logHandler);
        // Calls that reach the global context report here as well.
        cmsSetLogErrorHandler(logHandler);
    }
    ~ContextHolder()
    {
        if (context)
            cmsDeleteContext(context);
    }
    ContextHolder(const ContextHolder&) = delete;
    ContextHolder& operator=(const ContextHolder&) = delete;
};

} // namespace

_cmsContext_struct* CmsContextHandle()
{
    // Built on the first call, once even when threads race.
    static ContextHolder holder;
    return holder.context;
}

bool CmsLastError(unsigned* code, std::string* text)
{
    if (code)
        *code = tCode;
    if (text)
        *text = tText;
    return tHasError;
}

void CmsClearLastError()
{
    tHasError = false;
    tCode = 0;
    tText.clear();
}

unsigned long CmsErrorCount()
{
    return gErrorCount.load();
}

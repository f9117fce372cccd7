#pragma once

// The LittleCMS context of the layer (for platform .cpp files only). Its log
// handler keeps the last code and text per thread (CmsLastError).
struct _cmsContext_struct;
_cmsContext_struct* CmsContextHandle();

// String-table ids the framework itself uses; the program's resource script supplies the texts.
#pragma once

#define AFX_IDP_PARSE_STRING_SIZE 0xF113  // "Please enter no more than %1 characters."

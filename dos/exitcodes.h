/* The exit codes of a run, for a batch file's IF ERRORLEVEL: 0 when the run
 * leaves what was asked (installed, already installed, removed, not
 * installed after /U, help), else what went wrong. Shared with the entry
 * code in assembly. */
#ifndef ZOT_DOS_EXITCODES_H
#define ZOT_DOS_EXITCODES_H

#define EXIT_NO_FILES 1       /* "Error -> no files found in ...": nothing installed */
#define EXIT_NOT_REMOVED 2    /* "Unable to remove ZOT.  Re-boot now!": still in memory */
#define EXIT_NO_MEMORY 3      /* "ZOT needs more free memory.": nothing installed or removed */
#define EXIT_OLD_PROCESSOR 4  /* "ZOT needs a 386 or later processor." */
#define EXIT_KEEP_REFUSED 255 /* DOS refused to keep ZOT resident */

#endif

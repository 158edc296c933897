# cmake -DSOURCE=page.1 -DOUTPUT=page.1 -DVERSION=x.y -P man_page.cmake
# Copies a man page, putting the version into its footer: the .TH line's
# source field "KAVRO" becomes "KAVRO x.y".
file(READ ${SOURCE} page)
string(REGEX REPLACE "(\\.TH [^\n]*)\"KAVRO\"" "\\1\"KAVRO ${VERSION}\"" page "${page}")
file(WRITE ${OUTPUT} "${page}")

// A disk's files as its file system lists them: the page's "Files"
// section, once the module reads file systems. Nothing to run yet.

import { withBlankLayout } from '@/layouts/frames/blank';
import { InstructionPage } from '@/features/online-tests/InstructionPage';

export default withBlankLayout(InstructionPage, '/test/instruction');
